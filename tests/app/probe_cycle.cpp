// Stand-in run cycle of ferrix_probe, the program the start-up and window tests
// run beside the real one: it prints the run context that start-up filled and,
// when the window is shown, shows the version and a meter in mid-run and waits
// until the window is closed from its own buttons.
#include <FL/Fl.H>

#include <cstdio>

#include "app/run_context.h"
#include "app/run_cycle.h"
#include "app/version.h"
#include "app/window.h"

namespace ferrix {

void Form_Activate(RunContext& c, CycleView& view) {
  frmFerrix& form = FerrixForm();
  std::printf(
      "DebugLevel=%d\nQuietMode=%d\nResendPeriod=%d\nDateFrom=%s\nDateTo=%s\n"
      "ServerDbName=%s\nGroup=%s\nSangho=%s\nChairman=%s\nConfigDbPath=%s\nDataDbPath=%s\n"
      "ScriptPath=%s\nLogPath=%s\nInetLogPath=%s\nShown=%d\n",
      c.DebugLevel, c.QuietMode, c.ResendPeriod, c.DateFrom.c_str(), c.DateTo.c_str(),
      c.ServerDbName.c_str(), c.Group.c_str(), c.Sangho.c_str(), c.Chairman.c_str(),
      c.ConfigDbPath.c_str(), c.DataDbPath.c_str(), c.ScriptPath.c_str(), c.LogPath.c_str(),
      c.InetLogPath.c_str(), form.shown());
  std::fflush(stdout);
  if (!form.shown()) return;
  view.SetVersionCaption(VersionCaption());
  view.Meter().Start(10);
  view.Meter().SetValue(4);
  while (form.shown()) Fl::wait(0.1);
}

ExitStatus CycleExitStatus() { return kExitDone; }

}  // namespace ferrix
