#pragma once
// The DICT server of `vlx serve`: a few event loops (the first on the
// calling thread, which also accepts) move the bytes of their connections;
// the commands run on a small pool of lookup threads, each with its own
// open books. Every connection
// has a bounded line, a bounded queue of read-ahead commands, a bound on
// unsent output and deadlines (ServeLimits).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "bookdata/status.h"
#include "tools/vlx/dict_catalog.h"
#include "tools/vlx/dict_config.h"

namespace quillon {

class DictServer {
  public:
    // `catalog` and `log` must outlive the server.
    DictServer(const ServeConfig& config, const DictCatalog& catalog, std::ostream& log);
    ~DictServer();
    DictServer(const DictServer&) = delete;
    DictServer& operator=(const DictServer&) = delete;

    // Binds the listening addresses, or takes the sockets that systemd
    // passes (LISTEN_FDS). Port 0 binds a free port.
    Status listen();
    // The bound ports, in the order of the listening addresses.
    std::vector<std::uint16_t> ports() const;

    // Serves until stop(), or SIGTERM or SIGINT when `handleSignals`: then
    // stops accepting, answers the commands in flight, sends 421 to every
    // connection and returns within the shutdown grace.
    void run(bool handleSignals);
    // Starts the shutdown from any thread.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillon
