#include "app/run_cycle.h"

#include "app/version.h"
#include "app/window.h"

namespace ferrix {

// Until export and upload exist, a run shows the version and closes the window.
void Form_Activate() {
  frmFerrix& form = FerrixForm();
  form.SetVersionCaption(VersionCaption());
  form.Unload();
}

}  // namespace ferrix
