#pragma once
// Sense numbers and parts of speech in the label column. Imported entries
// write them at the start of their kSenseStyle lines ("1.", "2:", "n 1:");
// where the set of markers a book uses fits its free labels, each marker
// becomes a line style whose label it is, and leaves the text, so that the
// entry window shows it in the label column beside the sense.

#include <cstddef>
#include <vector>

#include "bookdata/book_writer.h"

namespace quillon {

// The first and last styles the markers may take (kSenseStyle stays for
// sense lines whose marker has no label).
inline constexpr int kFirstMarkerStyle = 11;
inline constexpr int kLastMarkerStyle = 65;

// Importers of sources that say what a sense's marker is write it
// explicitly: the marker, this byte (which converted text never holds),
// then the text ("noun 1.\tthe fruit", "2.\t...", "noun\t..."). Such a
// marker is taken as it is, in or out of sequence; its part of speech is
// all of it before a last word such as "1.". One that does not become a
// label stays in the text, followed by a space.
inline constexpr char kMarkerEnd = '\t';

// Moves the markers of the entries' sense lines into labels of `info`
// (styles kFirstMarkerStyle and on): every distinct marker ("1.", "n 1:")
// when they fit, else the part of speech alone where a marker has one
// ("n", with "1:" left in the text; "2:" lines stay as they are), else none. A marker counts only
// in sequence (1, 2, 3 ... within an entry, a part of speech starting again
// at 1): "1913." in a citation is no sense. The labels from `firstStyle`
// on are free for them. Returns the labels used.
std::size_t label_senses(std::vector<BookEntry>& entries, BookInfo& info,
                         int firstStyle = kFirstMarkerStyle);

}  // namespace quillon
