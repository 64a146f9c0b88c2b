// Folders on network file systems.  Clerks on several machines share a
// folder only through locks the file server keeps: an NFS mount with
// `nolock`, or with `local_lock` set to posix or all (or flock: the folder's
// gate), keeps byte locks on the client, and an SMB mount with `nobrl`
// sends none to the server.  On such a mount two machines would each think
// they hold a lock, so shared writing is refused there: one clerk at a time
// (the folder's gate taken exclusive), with a message that says why.
#pragma once

#include <string>
#include <string_view>

namespace zv {

// Why several clerks may not write the folder, given the text of
// /proc/self/mountinfo; empty when they may.  The mount is the one with
// the longest mount point that holds `folder` (an absolute path without
// symbolic links).
std::string shared_writing_refusal(std::string_view mountinfo, const std::string& folder);
// The same for the running system (reads /proc/self/mountinfo).
std::string shared_writing_refusal(const std::string& folder);

}  // namespace zv
