// The run record NAME.LOG.json: what a finished run was given and found,
// in a form other programs read.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "selection/driver.hpp"
#include "terminal/console.hpp"

namespace velmar::commands {

struct RecordContext {
  std::time_t started = 0;
  bool dialogue = true;                // else the command line
  std::vector<std::string> arguments;  // the command line, after the program's name
};

// What the file system says of an input when the record is written.
struct InputFile {
  std::string role;  // "data" or "report"
  std::string name;  // as given
  std::string path;  // resolved; empty when it cannot be
  long long size = -1;
  std::time_t modified = 0;
};

InputFile describe_input(const std::string& role, const std::string& name);

// "2026-12-24T22:50:25Z"
std::string utc_iso8601(std::time_t t);

// The record's name beside the log.
inline std::string record_name(const std::string& log_path) { return log_path + ".json"; }

// The document, LF line ends. `record` is its own name, listed last among
// the files written; empty when it could not be written.
std::string run_record_json(const RecordContext& context, const selection::RunFacts& facts,
                            const std::vector<InputFile>& inputs, const std::string& record);

// Writes the record as the companions are written (never over a file);
// the record's name joins facts.written when it was written. Returns the
// document as it names the files the run wrote.
std::string write_run_record(console::Console& con, const RecordContext& context, selection::RunFacts& facts);

}  // namespace velmar::commands
