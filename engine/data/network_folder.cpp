/*
 * Decides whether several clerks may write a folder, by finding the mount that holds it and
 * reading that mount's type and options. The one-argument form resolves the folder to a real path,
 * reads the kernel's mount table and hands both to the two-argument form, which works on text
 * alone and so accepts a table from elsewhere. The answer is a message for the clerk, and an empty
 * one means no objection.
 */
#include "engine/data/network_folder.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace zv {

namespace {

// Mount points escape blanks, tabs, line feeds and backslashes as \ooo.
std::string unescaped(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Three octal digits must follow the backslash, or it is copied as it stands. \040 is a blank,
    // so my\040disk becomes my disk.
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
        out += char(std::strtol(oct.c_str(), nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool holds(const std::string& mount_point, const std::string& folder) {
  if (mount_point == "/") return true;
  // The prefix must end at a path boundary: /srv holds /srv and /srv/a but not /srv2.
  return folder.compare(0, mount_point.size(), mount_point) == 0 &&
         (folder.size() == mount_point.size() || folder[mount_point.size()] == '/');
}

std::vector<std::string> options_of(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  for (std::string o; std::getline(in, o, ',');) out.push_back(o);
  return out;
}

}  // namespace

std::string shared_writing_refusal(std::string_view mountinfo, const std::string& folder) {
  std::string best_point, best_type, best_options;
  std::istringstream lines{std::string(mountinfo)};
  for (std::string line; std::getline(lines, line);) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    // There may be no optional fields at all, so the search for the dash starts right after the
    // six fixed ones.
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 6 || dash + 1 >= f.size()) continue;
    const std::string point = unescaped(f[4]);
    // An equally long mount point replaces the earlier one, since a later mount on the same point
    // covers it.
    if (!holds(point, folder) || point.size() < best_point.size()) continue;
    best_point = point;
    best_type = f[dash + 1];
    // The mount's own options and the super-options are joined with a comma, so one scan sees
    // both.
    best_options = f[5] + (dash + 3 < f.size() ? "," + f[dash + 3] : std::string());
  }
  const bool nfs = best_type == "nfs" || best_type == "nfs4";
  const bool smb = best_type == "cifs" || best_type == "smb3" || best_type == "smbfs";
  for (const std::string& o : options_of(best_options)) {
    if (nfs && o == "nolock")
      return folder +
             " is on an NFS mount with nolock: its locks stay on this machine, so "
             "only one clerk at a time may work there (mount it without nolock to share "
             "it)";
    if (nfs && o.rfind("local_lock=", 0) == 0 && o != "local_lock=none")
      return folder + " is on an NFS mount with " + o +
             ": its locks stay on this machine, so only one clerk at a time may work there "
             "(mount it with local_lock=none to share it)";
    if (smb && o == "nobrl")
      return folder +
             " is on an SMB mount with nobrl: its byte locks never reach the server, "
             "so only one clerk at a time may work there (mount it without nobrl to "
             "share it)";
  }
  return {};
}

std::string shared_writing_refusal(const std::string& folder) {
  char real[PATH_MAX];
  // If realpath fails, the folder is matched as given. An unreadable table yields empty text,
  // hence no mount type and an empty answer.
  const std::string path = ::realpath(folder.c_str(), real) ? std::string(real) : folder;
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  return shared_writing_refusal(text.str(), path);
}

}  // namespace zv
