#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>

#include "console/console.hpp"
#include "console/stop.hpp"
#include "datafiles/format_dialog.hpp"
#include "selection/driver.hpp"

int main(int argc, char** argv) {
  using namespace velmar;
  std::ios::sync_with_stdio(false);
  int status = 0;
  {
    console::Console con(std::cout, std::cin);
    for (int i = 1; i < argc; ++i) con.args.emplace_back(argv[i]);
    con.getenv = [](const char* name) -> const char* { return std::getenv(name); };
    con.now = [] {
      std::time_t t = std::time(nullptr);
      std::tm local{};
      localtime_r(&t, &local);
      return local;
    };
    if (const char* home = std::getenv("HOME")) con.colour_dirs_home = home;
    con.format_dialog = datafiles::FMTDLG;
    try {
      selection::run(con);
    } catch (const console::Stop& stop) {
      con.screen.end_line();
      con.screen.raw(stop.message + "\r\n");
    } catch (const console::EndOfInput&) {
      con.screen.end_line();
      con.screen.raw(" >> End of input at the keyboard\r\n");
      status = 1;
    } catch (const console::Failure& failure) {
      con.screen.end_line();
      con.screen.raw(failure.message + "\r\n");
      status = 1;
    } catch (const std::exception& e) {
      con.screen.end_line();
      con.screen.raw(std::string(" >> Internal error: ") + e.what() + "\r\n");
      status = 2;
    }
    // A file that could not be written whole (a full disk) is no success.
    for (auto& [number, unit] : con.units) {
      if (unit.file && !unit.file->is_scratch() && !unit.file->flush()) {
        con.screen.end_line();
        con.screen.raw(" >> The file " + unit.file->path() + " could not be written completely\r\n");
        status = 1;
      }
    }
    con.screen.flush();
    con.units.clear();  // every file closed; scratch files vanish
  }
  std::cout.flush();
  return status;
}
