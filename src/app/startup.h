// Start-up: the single-instance guard, the settings of config.ini, the names
// of this run's files and the command line.
#pragma once

#include <string>
#include <string_view>

#include "app/run_context.h"
#include "sysutil/clock.h"

namespace ferrix {

class frmFerrix;

// Held locked by the running instance, in the program folder.
inline constexpr char kLockFileName[] = "ferrix.lock";

// The process entry. argumentText is the command line after the program path;
// the result is the exit status (ExitStatus of app/run_cycle.h).
int Main(const std::string& argumentText);

// The lines of "--help".
std::string UsageText();

// How the program goes on after Form_Load.
enum class LoadResult {
  kShowWindow,  // the window's first activation runs the cycle
  kEnded,       // "/c", or the quiet-mode cycle has run
  kFailed,      // missing settings, a refused command line or an error
};

// The window's load event: fills the run context, writes the start lines and,
// in quiet mode, runs the cycle.
LoadResult Form_Load(frmFerrix& form, const std::string& argumentText);

struct CommandLine {
  bool debug = false;
  bool close = false;  // "/c": end at once, log nothing
  bool quiet = false;
  bool resendPeriod = false;
  std::string dateFrom;  // "YYYY-MM-DD"; empty without a period argument
  std::string dateTo;
  // Why the command line is refused, naming its first bad token; empty when
  // it is taken.
  std::string refusal;
};

CommandLine ReadCommandLine(std::string_view argumentText);

// Why SvrDbName cannot name the shop's folder on the server, or empty: it
// must be a plain folder name, which nothing can lead out of "/FX_".
std::string ServerDbNameFault(const std::string& name);

// The trade name as it may stand in a file name on Linux and Windows alike.
std::string FileNamePart(const std::string& sangho);

// The run log of a run started at `now`: folder + "/" + YYYYMMDD + "U.log".
std::string RunLogPath(const std::string& folder, const LocalTime& now);

// ScriptPath, LogPath and InetLogPath for a run started at `now`.
void NameRunFiles(RunContext& context, const LocalTime& now);

}  // namespace ferrix
