// vlx serve: books over the DICT protocol (RFC 2229).

#include <filesystem>
#include <iostream>
#include <ostream>

#include "tools/vlx/cli.h"
#include "tools/vlx/commands.h"
#include "tools/vlx/dict_catalog.h"
#include "tools/vlx/dict_config.h"
#include "tools/vlx/dict_server.h"
#include "tools/vlx/heap_memory.h"

namespace quillon {

namespace {

// Heaps for the lookup threads: measured, four serve as fast as one per
// thread.
constexpr int kServeHeapArenas = 4;

}  // namespace

const char* const kServeUsage =
    "usage: vlx serve [--listen ADDR:PORT]... [--config FILE] [BOOK...]\n"
    "Serves books to DICT clients (RFC 2229), one database per book, named\n"
    "from its title in lower case without spaces. With no BOOK, every .vlx\n"
    "file of the books folder: 'books' of the configuration file, else\n"
    "$XDG_DATA_HOME/quillon/books or ~/.local/share/quillon/books.\n"
    "Listens on 127.0.0.1:2628 unless --listen or 'listen' says otherwise, or\n"
    "systemd passes the sockets; answers loopback peers only unless 'allow' and\n"
    "'deny' rules say otherwise. Stops on SIGTERM or SIGINT: commands in flight\n"
    "are answered, every client gets 421. Logs a line per connection on\n"
    "standard error. The configuration file is 'key = value' lines:\n"
    "  listen = ADDR:PORT          (more than once for several)\n"
    "  books = FOLDER\n"
    "  allow = ADDR[/BITS]         deny = ADDR[/BITS]  (in order; first match\n"
    "                              decides; no match refuses with 530)\n"
    "  max-connections = 2048      (beyond it: 420 and close)\n"
    "  max-line-bytes = 1024       (longer: 500, the rest of the line dropped)\n"
    "  max-bad-lines = 32          (lines in a row that are no command: then\n"
    "                              closed)\n"
    "  max-pipelined = 128         (commands read ahead of their answers)\n"
    "  output-high-water = 65536   (unsent bytes that pause a connection)\n"
    "  max-unsent-bytes = 4194304  (unsent bytes that drop it)\n"
    "  idle-timeout = 120          send-timeout = 30  shutdown-grace = 1.5\n"
    "                              (seconds)\n"
    "  max-matches = 20000         max-definitions = 200  (per database)\n"
    "  entry-cache-bytes = 8388608 (entry texts kept to send again; 0: none)\n"
    "  workers = N                 (lookup threads; default half the\n"
    "                              processors, up to 8)\n"
    "  event-loops = N             (threads moving bytes; default half the\n"
    "                              processors, up to 4)\n"
    "  log = yes|no\n";

// Works in a fixed order: the arguments, the configuration file, the command line's addresses over
// it, the list of books, the catalog, and at last the server. A failure on the way returns before
// any socket is opened, except for the binding itself. Everything said to the user goes to err.
int cmd_serve(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    (void)out;
    // --listen may repeat, which CommandLine does not keep: take it first.
    CommandArgs rest;
    std::vector<std::string> listens;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--")
            break;
        // Both spellings add to listens in order: '--listen A:1 --listen=B:2' gives A:1, then B:2.
        // A final --listen without a value goes to rest and is left to CommandLine.
        if (args[i] == "--listen" && i + 1 < args.size()) {
            listens.push_back(args[++i]);
        } else if (args[i].rfind("--listen=", 0) == 0) {
            // 9 is the length of '--listen='.
            listens.push_back(args[i].substr(9));
        } else {
            rest.push_back(args[i]);
        }
    }
    CommandLine cl(rest, {"config"}, {});
    if (!cl.ok())
        return usage_error(err, "serve", cl.error());

    ServeConfig config;
    // The file is loaded into config first so that the command line can replace parts of it below.
    if (std::optional<std::string> file = cl.value("config")) {
        Status s = load_serve_config(*file, config);
        if (!s) {
            err << "vlx serve: " << s.message() << "\n";
            return kExitUsage;
        }
    }
    // Addresses on the command line replace those of the configuration and do not add to them;
    // without any, config.listen stays as loaded.
    if (!listens.empty())
        config.listen.clear();
    for (const std::string& l : listens) {
        ListenAddress a;
        // One malformed address stops the command, even when others are good.
        if (!parse_listen_address(l, a))
            return usage_error(err, "serve", "'" + l + "' is not ADDR:PORT");
        config.listen.push_back(a);
    }

    std::vector<std::string> paths = cl.positional();
    // Books named on the command line win, and the folder is not looked at then.
    if (paths.empty()) {
        // The configuration's folder comes before the default one, which may be empty when there
        // is none to name.
        std::string folder =
            config.booksFolder.empty() ? default_books_folder() : config.booksFolder;
        std::error_code ec;
        // The error_code form makes a folder that cannot be examined count as missing instead of
        // throwing.
        if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
            err << "vlx serve: no BOOK given and no books folder"
                << (folder.empty() ? std::string() : " (" + folder + ")") << "\n";
            return kExitUsage;
        }
        Result<std::vector<std::string>> found = books_in_folder(folder);
        if (!found) {
            err << "vlx serve: " << found.status().message() << "\n";
            return kExitNotFound;
        }
        paths = found.value();
    }
    // The lookup threads share a few heaps rather than holding one each:
    // what a burst of load leaves free is then in few places, and trimmed
    // back when the server falls quiet.
    limit_heap_arenas(kServeHeapArenas);
    // The books are opened before any address is bound, so a failure here ends the command without
    // a client having connected.
    Result<DictCatalog> catalog = DictCatalog::open(paths);
    if (!catalog) {
        err << "vlx serve: " << catalog.status().message() << "\n";
        return exit_code_for(catalog.status());
    }

    // config and catalog are declared before server, so they are destroyed after it.
    DictServer server(config, catalog.value(), err);
    // Binding is separate from running so that a port in use is reported with an exit code before
    // the ready line is printed.
    Status bound = server.listen();
    if (!bound) {
        err << "vlx serve: " << bound.message() << "\n";
        return kExitNotFound;
    }
    // Asked of the server after binding and not taken from config, so the line below names the
    // ports that it really uses.
    std::vector<std::uint16_t> ports = server.ports();
    err << "vlx serve: " << catalog->size() << " databases on port";
    for (std::uint16_t p : ports)
        err << " " << p;
    // endl flushes, so that whoever waits for this line sees it before run takes over the thread.
    err << std::endl;
    // Returns only once serving is over; the line after it marks the end in the log.
    server.run(true);
    err << "vlx serve: stopped" << std::endl;
    return kExitOk;
}

}  // namespace quillon
