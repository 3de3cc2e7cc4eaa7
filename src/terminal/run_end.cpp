#include "terminal/run_end.hpp"

#include "files/signals.hpp"
#include "files/stop.hpp"
#include "files/test_seams.hpp"
#include "format/text.hpp"

namespace velmar::console {

Ending ending_of(std::exception_ptr end) {
  try {
    std::rethrow_exception(end);
  } catch (const Stop& stop) {
    return {0, stop.message, stop.normal ? "" : without_marker(stop.reason.empty() ? stop.message : stop.reason)};
  } catch (const EndOfInput&) {
    return {1, " >> End of input at the keyboard", "end of input"};
  } catch (const Failure& failure) {
    return {1, failure.message, without_marker(failure.message)};
  } catch (const Interrupted& signal) {
    return {128 + signal.signal, "", "signal " + signals::name(signal.signal)};
  } catch (const std::exception& e) {
    const std::string message = std::string(" >> Internal error: ") + e.what();
    return {1, message, without_marker(message)};  // a failed run: 2 is for usage errors
  }
}

std::string run_ended_line(const std::string& reason) {
  return ">> Run ended: " + reason + "; no new file was written";
}

int end_run(Console& con, const Ending& ending) {
  signals::ending();
  int status = ending.status;
  // Nothing from here on may stop the end itself.
  for (auto& [number, unit] : con.units)
    if (unit.file) unit.file->stop_on_write_failure("");

  con.screen.end_line();
  if (!ending.message.empty()) con.screen.raw(ending.message + "\r\n");

  // A new file still pending was not placed: it goes, with its placeholder
  // (on a full disk that also makes room for the log's last line).
  for (auto& [number, unit] : con.units)
    if (unit.pending) {
      unit.pending.reset();
      unit.file.reset();
    }
  if (!ending.reason.empty() && con.run_log) {
    for (auto& [number, unit] : con.units)
      if (unit.file && static_cast<RecordSink*>(unit.file.get()) == con.run_log) unit.file->begin_line();
    write(*con.run_log, "A", run_ended_line(ending.reason));
  }
  // A file that could not be written whole (a full disk) is no success.
  for (auto& [number, unit] : con.units) {
    if (unit.file && !unit.file->is_scratch() && !unit.file->flush()) {
      if (!unit.file->failure_told()) {
        con.screen.end_line();
        con.screen.raw(not_written(unit.file->path(), unit.file->write_error()).message + "\r\n");
      }
      if (status == 0) status = 1;
    }
  }
  con.run_log = nullptr;
  con.units.clear();  // every file closed; scratch files vanish

  // The shell's prompt comes back in the terminal's own colours, also when
  // colours were turned off during the run after the screen had them.
  if (ColourRecord::on(con.colours.restore))
    con.screen.raw(con.colours.restore.substr(1) + "\x1b[0m");
  else if (con.screen.coloured())
    con.screen.raw("\x1b[0m");
  con.screen.flush();
  test_delay("VELMAR_TEST_ENDED_DELAY_MS");  // every file closed, the process still there
  return status;
}

}  // namespace velmar::console
