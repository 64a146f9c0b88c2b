// The printer: where the bytes that the engine sends to the standard printer
// device end up.
//
// The engine writes printed output to one printer.  On this system the
// printer is a sink chosen by the environment variable ZV_PRINTER:
//
//   unset or empty   output is appended to the file PRINTER.TXT in the
//                    current directory (the data folder)
//   |COMMAND         each print job is piped, as the standard input of one
//                    run of COMMAND, to `/bin/sh -c COMMAND` (for example
//                    "|lp -d office"); the command's own output is discarded
//   anything else    the name of a file (or a device such as /dev/usb/lp0)
//                    that output is appended to
//
// A print job starts with the first write after the previous job ended and
// ends with end_job(), which the engine calls when a report printed on the
// printer is closed (and at program end).  The bytes reach the sink exactly
// as written: no translation of line ends, no added form feed.  Printed
// data never appears on a command line: a command receives it on its
// standard input only.
//
// Failures come back as errno values; the caller decides whether to retry
// (the engine asks the user through its critical-error prompt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv {

inline constexpr const char* kPrinterVariable = "ZV_PRINTER";
inline constexpr const char* kDefaultPrinterFile = "PRINTER.TXT";

// The outcome of a printer call: `error` is 0 or the errno of the failure;
// `written` is the number of bytes the sink took (a failed write may have
// taken some of them; a retry continues with the rest).
struct PrintResult {
  int error = 0;
  size_t written = 0;
  bool ok() const { return error == 0; }
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Adds bytes to the current job, starting one when none is open.
  virtual PrintResult write(const uint8_t* data, size_t size) = 0;
  // Ends the current job.  On failure the job stays open, so that calling
  // end_job() again retries it; discard_job() gives it up.  Without an open
  // job it does nothing and succeeds.
  virtual PrintResult end_job() = 0;
  virtual void discard_job() = 0;
  virtual bool job_open() const = 0;
  // Where a job that went through went, in a few words for the user
  // ("Printed to PRINTER.TXT", "Sent to lp -d office"); empty: nothing to
  // say.
  virtual std::string notice() const { return {}; }
};

// Appends every job to one file, opened at the first write of a job and
// closed at its end.
class FilePrinter final : public Printer {
 public:
  // The program's own default file is opened without following a link
  // planted under its name (own_file); a file the user names follows links
  // as usual.
  explicit FilePrinter(std::string path, bool own_file = false);
  ~FilePrinter() override;
  PrintResult write(const uint8_t* data, size_t size) override;
  PrintResult end_job() override;
  void discard_job() override;
  bool job_open() const override { return fd_ >= 0; }
  std::string notice() const override { return "Printed to " + path_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool own_file_ = false;
  int fd_ = -1;
};

// Collects a job and hands it, at its end, to one run of a command on its
// standard input.  The job counts as printed when the command took all of
// it and exited with status 0.
class CommandPrinter final : public Printer {
 public:
  explicit CommandPrinter(std::string command);
  // A job still open when the printer goes away (the end of the program)
  // is handed to the command; a failure then drops it.
  ~CommandPrinter() override;
  PrintResult write(const uint8_t* data, size_t size) override;
  PrintResult end_job() override;
  void discard_job() override;
  bool job_open() const override { return open_; }
  std::string notice() const override { return "Sent to " + command_; }
  const std::string& command() const { return command_; }

 private:
  std::string command_;
  std::vector<uint8_t> job_;
  bool open_ = false;
};

// Runs `/bin/sh -c command` with `input` on its standard input and its
// standard output and error sent to /dev/null.  Returns 0 when the command
// took the input and exited with status 0, else an errno value (EPIPE when
// it stopped reading, EIO for a non-zero exit or a signal, the spawn error
// when it could not be started).
int run_print_command(const std::string& command, const std::vector<uint8_t>& input);

// The sink that a value of ZV_PRINTER selects (nullptr value: unset).
std::unique_ptr<Printer> make_printer(const char* setting);

// The printer of this run, made from the environment at its first use.
Printer& printer();
// Replaces the printer (tests); nullptr makes the next printer() call read
// the environment again.
void set_printer(std::unique_ptr<Printer> p);
// Ends an open job of the printer, if one was ever made; used at program
// end.  A failure there drops the job.
void finish_printer_job();

}  // namespace zv
