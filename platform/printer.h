// The printer: where the bytes that the engine sends to the standard printer
// device end up.
//
// The engine writes printed output to one printer.  On this system the
// printer is a sink chosen by the environment variable ZV_PRINTER:
//
//   unset or empty   output is appended to the file PRINTER.TXT in the
//                    current directory (the data folder)
//   pdf:DIR          each print job becomes one PDF file in DIR, named by the
//                    job's report and the time (pdf_printer.h)
//   csv:DIR          each print job becomes one CSV file in DIR of the
//                    report's detail and total lines (csv_printer.h)
//   preview[:DEST]   each print job is shown on the screen first, then
//                    printed to DEST (any other value of this table; default
//                    PRINTER.TXT), saved as a PDF, or dropped
//                    (preview_printer.h)
//   |COMMAND         each print job is piped, as the standard input of one
//                    run of COMMAND, to `/bin/sh -c COMMAND` (for example
//                    "|lp -d office"); the command's standard output is
//                    discarded, its standard error kept for the error prompt
//   anything else    the name of a file (or a device such as /dev/usb/lp0)
//                    that output is appended to
//
// A print job starts with the first write after the previous job ended and
// ends with end_job(), which the engine calls when a report printed on the
// printer is closed (and at program end).  The engine names a job by its
// report (describe_job) when the report opens.  A file or device gets the
// bytes exactly as written, in code page 437: no translation of line ends,
// no added form feed; a command gets the same text in UTF-8, as CUPS and
// other programs read it.  ZV_PRINTER_CHARSET (cp437 or utf-8) chooses
// otherwise.  Printed data never appears on a command line: a command
// receives it on its standard input only.
//
// Failures come back as errno values; the caller decides whether to retry
// (the engine asks the user through its critical-error prompt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/print_pages.h"

namespace zv {

inline constexpr const char* kPrinterVariable = "ZV_PRINTER";
inline constexpr const char* kDefaultPrinterFile = "PRINTER.TXT";
inline constexpr const char* kPrinterCharsetVariable = "ZV_PRINTER_CHARSET";

// The character set of the text a sink gets.
enum class PrintCharset { kCp437, kUtf8 };

// What the engine tells about a job: the name of its report (the procedure
// that declares it) and the lines of one report page (header, body and
// footer; 0 when the report has no page breaks).
struct PrintJobInfo {
  std::string name;
  int form_lines = 0;
};

// One field of a printed line, for the destinations that take lines as
// table rows (csv_printer.h): its text (code page 437), a number written
// plainly ("-1234.50") or a date as YYYY-MM-DD.
struct PrintCell {
  std::string text;
  bool number = false;
};

// A whole job as the destinations that draw pages keep it: the bytes sent
// and, byte for byte, the glyphs a drawn page shows (print_pages.h).
struct PrintJob {
  PrintJobInfo info;
  std::vector<uint8_t> sent;
  std::vector<uint8_t> glyphs;
};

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
  // The same, with the glyphs a drawn page shows for them (`glyphs` has
  // `size` bytes); a text sink sends `data` only.
  virtual PrintResult write_text(const uint8_t* data, const uint8_t* glyphs, size_t size) {
    (void)glyphs;
    return write(data, size);
  }
  // A job handed over earlier that failed since (a print command still
  // running when its job ended, hand_over_ms below): what it said.  The
  // failed job waits for retry_failed() or drop_failed().
  struct LateFailure {
    int error = 0;
    std::string error_text;
  };
  virtual std::optional<LateFailure> take_late_failure() { return std::nullopt; }
  virtual void retry_failed() {}
  virtual void drop_failed() {}
  // Whether the engine should hand over the detail and total lines of a
  // report as rows of fields as well (write_row, before the line's bytes).
  virtual bool takes_rows() const { return false; }
  virtual void write_row(const std::vector<PrintCell>& row) { (void)row; }
  // Names the current job (or the next one, when none is open); the first
  // description of a job stands.
  void describe_job(const PrintJobInfo& info);
  const PrintJobInfo& job_info() const { return info_; }
  // Ends the current job.  On failure the job stays open, so that calling
  // end_job() again retries it; discard_job() gives it up.  Without an open
  // job it does nothing and succeeds.
  virtual PrintResult end_job() = 0;
  virtual void discard_job() = 0;
  virtual bool job_open() const = 0;
  // Where the last job that went through went and how much of it, in a
  // few words for the user ("3 pages printed to PRINTER.TXT", "1 page sent
  // to lp -d office"); empty: nothing to say.
  virtual std::string notice() const { return {}; }
  // What the destination said about its last failure (a print command's
  // standard error); empty when it said nothing.
  virtual std::string error_text() const { return {}; }

 protected:
  // The subclasses' bookkeeping: a job starts (its first write), bytes are
  // sent, it ends (or is dropped).
  void start_job();
  void count(const uint8_t* data, size_t size) { sheets_.feed({data, size}); }
  void finish_job() { described_ = false; }
  // "3 pages" (the sheets of 66 lines that the job filled).
  std::string pages_text() const;

 private:
  PrintJobInfo info_;
  bool described_ = false;
  SheetCounter sheets_;
};

// A destination that takes a whole job before it does anything with it
// (the PDF file, the preview): the bytes sent and their glyphs gathered.
class GatheringPrinter : public Printer {
 public:
  PrintResult write(const uint8_t* data, size_t size) override {
    return write_text(data, data, size);
  }
  PrintResult write_text(const uint8_t* data, const uint8_t* glyphs, size_t size) override;
  bool job_open() const override { return open_; }

 protected:
  void forget_job() {
    job_ = PrintJob{};
    open_ = false;
  }
  PrintJob job_;
  bool open_ = false;
};

// Text in code page 437 as a sink of `charset` gets it: the same bytes, or
// UTF-8 with the line ends and other control bytes as they are.
// `ends[i]`, when given, is where the output of byte i ends.
std::string print_text_in(PrintCharset charset, const uint8_t* data, size_t size,
                          std::vector<size_t>* ends = nullptr);

// Appends every job to one file, opened at the first write of a job and
// closed at its end.
class FilePrinter final : public Printer {
 public:
  // The program's own default file is opened without following a link
  // planted under its name (own_file); a file the user names follows links
  // as usual.
  explicit FilePrinter(std::string path, PrintCharset charset = PrintCharset::kCp437,
                       bool own_file = false);
  ~FilePrinter() override;
  PrintResult write(const uint8_t* data, size_t size) override;
  PrintResult end_job() override;
  void discard_job() override;
  bool job_open() const override { return fd_ >= 0; }
  std::string notice() const override { return pages_text() + " printed to " + path_; }
  // The file and the system's words for its last failure.
  std::string error_text() const override { return error_text_; }
  const std::string& path() const { return path_; }
  PrintCharset charset() const { return charset_; }

 private:
  PrintResult failed(int error);

  std::string path_;
  PrintCharset charset_;
  bool own_file_ = false;
  int fd_ = -1;
  std::string error_text_;
};

struct PrintCommandResult {
  int error = 0;             // 0, or an errno value (below)
  std::string error_output;  // the command's standard error, its first 4 KiB
};

// Collects a job and hands it, at its end, to one run of a command on its
// standard input.  The job counts as printed when the command took all of
// it and exited with status 0.  What the command wrote to its standard
// error is kept for the error prompt (error_text()).
//
// A command that takes longer than kHandOverMs does not hold the program
// up: the job is handed over (end_job succeeds) and the command runs on in
// the background; when it fails later, take_late_failure() says so, and
// the job can be run again or dropped.
class CommandPrinter final : public Printer {
 public:
  static constexpr int kHandOverMs = 500;

  explicit CommandPrinter(std::string command, PrintCharset charset = PrintCharset::kCp437);
  // A job still open when the printer goes away (the end of the program)
  // is handed to the command; the commands still running are waited for;
  // a failure then drops the job.
  ~CommandPrinter() override;
  PrintResult write(const uint8_t* data, size_t size) override;
  PrintResult end_job() override;
  void discard_job() override;
  bool job_open() const override { return open_; }
  std::string notice() const override { return pages_text() + " sent to " + command_; }
  const std::string& command() const { return command_; }
  PrintCharset charset() const { return charset_; }
  // The standard error of the last run that failed.
  std::string error_text() const override { return error_text_; }
  std::optional<LateFailure> take_late_failure() override;
  void retry_failed() override;
  void drop_failed() override;
  // Commands running in the background.
  size_t running() const { return running_.size(); }

 private:
  struct Run {
    std::vector<uint8_t> job;
    std::future<PrintCommandResult> result;
  };
  // Starts the command on `job`; its result when it came within the
  // hand-over time, else none (it runs on).
  std::optional<PrintCommandResult> start(std::vector<uint8_t> job);

  std::string command_;
  PrintCharset charset_;
  std::vector<uint8_t> job_;
  bool open_ = false;
  std::string error_text_;
  std::vector<Run> running_;
  std::optional<std::vector<uint8_t>> failed_;  // a late failure's job
};

// Runs `/bin/sh -c command` with `input` on its standard input, its
// standard output sent to /dev/null and its standard error collected.
// The error is 0 when the command took the input and exited with status
// 0, else an errno value (EPIPE when it stopped reading, EIO for a
// non-zero exit or a signal, the spawn error when it could not be
// started).
PrintCommandResult run_print_command(const std::string& command, const std::vector<uint8_t>& input);

// The first `lines` lines of a command's error output with its empty lines
// left out, a line longer than `width` going on on the next at a blank.
std::vector<std::string> first_error_lines(const std::string& output, size_t lines, size_t width);

// The sink that a value of ZV_PRINTER selects (nullptr value: unset), with
// text in `charset` (a ZV_PRINTER_CHARSET value; unset or unknown: code
// page 437 for a file or device, UTF-8 for a command).
std::unique_ptr<Printer> make_printer(const char* setting, const char* charset = nullptr);

// The printer of this run, made from the environment at its first use.
Printer& printer();
// Replaces the printer (tests); nullptr makes the next printer() call read
// the environment again.
void set_printer(std::unique_ptr<Printer> p);
// The printer of this run when it was made already; nullptr before.
Printer* current_printer();
// Ends an open job of the printer, if one was ever made; used at program
// end.  A failure there drops the job.
void finish_printer_job();

}  // namespace zv
