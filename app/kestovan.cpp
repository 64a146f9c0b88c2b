// KESTOVAN, the main procedure: clears the screen, opens the six files
// (creating those that are missing), checks and repairs them when the last
// run did not close them or a key file is missing, runs the main menu and
// ends the program when it returns.
//
// A file that can be neither opened nor created ends the program before the
// menu, so that nobody types into forms whose save must fail: the exit
// routines put the terminal back, and a message that names the file and
// says what to do follows on standard error, with exit status 1.  Nothing
// is written on the way out (no dump, no file made).  A missing key file
// (error 46) is left to the start-up check, which rebuilds it.
#include <cctype>
#include <filesystem>
#include <string>

#include "app/files.h"
#include "app/procedures.h"
#include "engine/core/error_state.h"
#include "engine/core/run_error.h"
#include "engine/data/folder_lock.h"
#include "engine/data/record_operands.h"
#include "engine/data/record_statements.h"
#include "engine/screen/screen_statements.h"
#include "engine/windows/repair_window.h"

namespace zv::app {

namespace {

constexpr int kCannotOpenStatus = 1;

// KESTOVAN's own constants: the colours of the cleared screen.
struct Constants {
  Operand white = kOmitted, black = kOmitted;
};

Constants& constants() {
  static Constants c;
  return c;
}

std::string lower(std::string text) {
  for (char& ch : text) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// What a user can do about a file the program cannot open: `code` is the
// error OPEN (or CREATE, when `creating`) returned or raised, `at_fault` the
// file a raised error names (empty: the data file itself).
std::string refusal(const std::filesystem::path& data_file, int code, bool creating,
                    const std::string& at_fault) {
  std::filesystem::path file = at_fault.empty() ? data_file : std::filesystem::path(at_fault);
  // A key, memo or lock file that the system refused names itself.
  if (at_fault.empty() && code >= kAccessDenied && code <= 18 && !last_failed_path().empty())
    file = last_failed_path();
  if (code == kInvalidMemoFile && at_fault.empty()) file.replace_extension(".MEM");
  const std::string name = file.string();
  const std::string alone = folder_sharing_refusal();
  if (code == kAccessDenied && last_extended_error() == kExtendedSharing && !alone.empty())
    return name + " is in use by another program, and " + alone + ".";
  if ((code == kAccessDenied && last_extended_error() == kExtendedSharing) ||
      code == kFileAlreadyLocked || code == kSharingViolation)
    return name +
           " is in use by another program: end that program first, or start zelvantor in "
           "another folder.";
  const std::string folder = data_file.parent_path().string();
  if (code == kAccessDenied && last_error_is_disk_full()) {
    const std::string full =
        !at_fault.empty() || last_failed_path().empty() ? name : last_failed_path();
    return full +
           " cannot be written: the disk is full. Free some space and start zelvantor "
           "again.";
  }
  std::error_code ec;
  if (!std::filesystem::exists(file, ec))
    return name + " is missing: put it back from a backup (see tbxutil verify " + folder + ").";
  switch (code) {
    case kInvalidKeyFile:
      return name + " is damaged: see tbxutil verify " + folder + "; tbxutil rebuild " + folder +
             " makes the key files anew.";
    case kInvalidData:
    case kInvalidDataFile:
    case kInvalidRecordDeclaration:
    case kInvalidMemoFile:
      return name + " is damaged: see tbxutil verify " + folder + ".";
    case kAccessDenied:
      return name + " cannot be " + (creating ? "created" : "opened for writing") +
             ": check the permissions of the file and of its folder.";
    default:
      return name + (creating ? " is missing and cannot be created: " : " cannot be opened: ") +
             lower(error_text_for(code)) + " (error " + std::to_string(code) + ").";
  }
}

// OPEN, and CREATE when the file is missing; any other failure ends the
// program.  Gives 0, or 46 when OPEN found a key file missing.
int open_or_create(const DeclaredFile& file, const FileDescription& description) {
  int code = 0;
  bool creating = false;
  std::string at_fault;
  // A damaged file raises its error inside OPEN; here that ends the
  // program with the message below instead of the Program Halt report.
  try {
    OPEN(file.file);
    code = error_code();
    if (code == kFileNotFound) {
      creating = true;
      CREATE(file.file);
      code = error_code();
    }
  } catch (const RunError& e) {
    code = e.code;
    // The raised text names the file, then perhaps the reason (" :5",
    // ": disk full").
    at_fault = e.text.find('/') != std::string::npos ? e.text : std::string();
    for (const char* reason : {" :", ": "})
      if (size_t at = at_fault.find(reason); at != std::string::npos) at_fault.resize(at);
  }
  if (code == 0 || code == kKeyFileMustBeRebuilt) return code;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  program_exit(kCannotOpenStatus, refusal(folder / description.dos_name, code, creating, at_fault));
}

}  // namespace

void declare_kestovan(DeclBuilder& local) {
  constants().white = local.byte_const(7);
  constants().black = local.byte_const(0);
}

void KESTOVAN() {
  const Constants& c = constants();
  set_colour(c.white, c.black);
  blank_area();
  set_colour();
  const ProgramFiles& f = program_files();
  const DeclaredFile* files[] = {&f.sales, &f.company, &f.contacts, &f.log, &f.items, &f.types};
  std::vector<FileControlBlock*> blocks;
  std::vector<int> open_errors;
  for (size_t i = 0; i < std::size(files); ++i) {
    open_errors.push_back(open_or_create(*files[i], file_descriptions()[i]));
    blocks.push_back(&file_control_block(files[i]->file));
  }
  check_files_at_start(blocks, open_errors);
  call("MAIN_MENU");
  RETURN();
}

}  // namespace zv::app
