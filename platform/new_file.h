// A new file that appears whole under its name or not at all, and never in
// place of another: written under a temporary name created exclusively in
// the folder (O_EXCL, O_NOFOLLOW), flushed to the disk, then given its
// name with a rename that does not replace (a hard link where the file
// system lacks that).  When the name is taken, "-2", "-3"... go before its
// extension.  The print destinations that make a file a job use it.
#pragma once

#include <functional>
#include <string>

namespace zv {

// Writes the file through `write(fd)` (0 or an errno value) and names it
// `name` (or the first free variant) in `folder`.  Returns 0 or an errno
// value; `given` gets the name it got.  No temporary file stays behind.
int create_new_file(const std::string& folder, const std::string& name,
                    const std::function<int(int fd)>& write, std::string* given);

}  // namespace zv
