#include "app/settings_check.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/ftp_ini.h"
#include "app/ini_accessor.h"
#include "app/log_retention.h"
#include "app/odbc_settings.h"
#include "app/startup.h"
#include "app/statement_limit.h"
#include "db/convert.h"
#include "db/jet.h"
#include "sysutil/path.h"
#include "sysutil/text_codec.h"
#include "transfer/ftp_control.h"
#include "transfer/ftp_settings.h"

namespace ferrix {
namespace {

struct Outcome {
  bool ok = false;
  std::string text;  // what was found, or the fault
};

Outcome Ok(std::string text) {
  return {true, std::move(text)};
}
Outcome Fault(std::string text) {
  return {false, std::move(text)};
}

// The rows each exporter selects as not yet uploaded, per database.
struct PendingRows {
  const char* table;
  const char* condition;
};

// In SQL a comparison with null is not true, so rows whose flag was never set need the "is null"
// test beside the "= 0" one.
const PendingRows kDataMdbRows[] = {
    {"Selling", "(c_upload = 0 Or c_upload is null)"},
    {"Employee_Item",
     "(c_upload = 0 or c_upload is null) And (is_serving = 0 or is_serving is null) And e_id > 0"},
};
const PendingRows kConfigMdbRows[] = {
    {"Credit2", "price_total > 0 And (c_upload = 0 Or c_upload is null)"},
    {"customer_selling_sum", "(c_upload = 0 or c_upload is null)"},
};

class SettingsCheck {
 public:
  explicit SettingsCheck(std::string folder) : folder_(std::move(folder)) {}

  int Run() {
    Check("config.ini", [this] { return ConfigIni(); });
    Check("ftp.ini", [this] { return FtpIni(); });
    Check("iniUPLOAD.ini", [this] { return UploadIni(); });
    Check("data.mdb", [this] { return ShopDatabase("data.mdb", kDataMdbRows); });
    Check("config.mdb", [this] { return ShopDatabase("config.mdb", kConfigMdbRows); });
    // With no sources the check ends once the database has opened.
    Check("outgo.mdb", [this] { return ShopDatabase("outgo.mdb", {}); });
    Check("FTP login", [this] { return FtpLogin(); });
    Check("FTP folder", [this] { return FtpFolder(); });
    std::fflush(stdout);
    return allOk_ ? 0 : 1;
  }

 private:
  // A check that fails in an unforeseen way (a file that cannot be read)
  // reports that, and the others still run.
  template <typename Step>
  void Check(const std::string& name, Step step) {
    Outcome outcome;
    try {
      outcome = step();
    } catch (const std::exception& e) {
      outcome = Fault(e.what());
    }
    // One fault keeps this false to the end. The step has already run by now, so an earlier fault
    // skips no later check.
    allOk_ = allOk_ && outcome.ok;
    const std::string line =
        (outcome.ok ? "ok     " : "FAULT  ") + name + ": " + outcome.text + "\n";
    const std::string bytes = ToTerminal(line);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  }

  Outcome ConfigIni() {
    const std::string path = folder_ + "/config.ini";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(PathFromUtf8(path), ec))
      return Fault(path + " is missing");
    const IniAccessor config(path);
    ApplyOdbcSettings(config);
    serverDbName_ = config.ReadValue("경영자", "SvrDbName", Value("")).Text();
    if (const std::string fault = ServerDbNameFault(serverDbName_); !fault.empty()) {
      return Fault("[경영자] SvrDbName " + fault + ": no run starts");
    }
    std::string keepDays;
    if (!LogKeepDays(path, keepDays)) {
      return Fault("[Log] LogKeepDays " + keepDays + " is no number of days: logs are kept");
    }
    std::string statementBytes;
    if (!MaxStatementBytes(path, statementBytes)) {
      return Fault("[Script] " + StatementLimitFault(statementBytes));
    }
    return Ok("shop folder /FX_" + serverDbName_ + ", trade name " +
              config.ReadValue("경영자", "상호", Value("")).Text());
  }

  // When the settings are refused, ftp_ stays empty and FtpLogin later reports that it was not
  // tried. The line names user, server, port, security and timeout, but not the password.
  Outcome FtpIni() {
    std::string refusal;
    ftp_ = CheckFtpSettings(FtpIniOf(folder_), refusal);
    if (!ftp_) return Fault(refusal);
    return Ok(ftp_->User + " at " + ftp_->Server + ":" + std::to_string(ftp_->Port) +
              (ftp_->Secure ? ", FTPS" : ", plain FTP (Secure=0)") + ", connect timeout " +
              std::to_string(ftp_->Timeouts.connectSeconds) + " s");
  }

  Outcome UploadIni() {
    // The default makes a missing file or key count as type 0.
    const Value stored =
        IniAccessor(folder_ + "/iniUPLOAD.ini").ReadValue("Upload", "UploadType", Value(0));
    const int32_t type = ToLng(stored);
    if (type == 0) return Ok("UploadType 0: the FTP control first, the uploader as fallback");
    if (type == 1) return Ok("UploadType 1: the uploader first, the FTP control as fallback");
    // Shows the stored text rather than the converted number, so the operator can find it in the
    // file.
    return Fault("UploadType " + stored.Text() + " is neither 0 nor 1: no file is sent");
  }

  // Read-only, and without the rewrite of date texts that a run's opening does.
  Outcome ShopDatabase(const std::string& name, std::span<const PendingRows> sources) const {
    const std::string path = folder_ + "/" + name;
    std::unique_ptr<Database> database;
    std::string failure;
    if (!JetOpenDBReadOnly(database, path, failure)) return Fault(path + ": " + failure);
    const std::string backend = database->Backend();
    if (sources.empty()) return Ok(backend + ", opens");
    std::string counts;
    for (const PendingRows& rows : sources) {
      std::unique_ptr<Recordset> count;
      const std::string query =
          std::string("SELECT Count(*) AS n FROM ") + rows.table + " WHERE " + rows.condition;
      if (!JetOpenRST(database.get(), count, query, dbOpenSnapshot)) {
        return Fault(path + ": the table " + rows.table + " cannot be read");
      }
      counts += (counts.empty() ? "" : ", ") + std::string(rows.table) + " " +
                std::to_string(ToLng(count->Field("n")));
    }
    return Ok(backend + ", pending rows: " + counts);
  }

  // Reads ftp_ without a test, so it may be called only once FtpIni has accepted the settings;
  // FtpLogin makes sure of that first.
  std::string Account() const {
    return ftp_->User + " at " + ftp_->Server + ":" + std::to_string(ftp_->Port);
  }

  Outcome FtpLogin() {
    if (!ftp_ || serverDbName_.empty())
      return Fault("not tried: config.ini or ftp.ini cannot be used");
    // The settings, the folder and the flag below are put in place before OpenSession, so that the
    // session starts with them.
    control_ = std::make_unique<FtpControl>();
    ApplyFtpSettings(*control_, *ftp_);
    control_->RemoteFolder = RemoteFolder() + "/";
    // A check changes nothing on the server either.
    control_->CreateMissingFolders = false;
    try {
      control_->OpenSession();
      return Ok(Account());
    } catch (const std::exception& e) {
      // An empty control_ is how FtpFolder learns that there is no login; a control left here
      // would be asked for a listing.
      control_.reset();
      return Fault(Account() + ": " + e.what());
    }
  }

  Outcome FtpFolder() const {
    if (!control_) return Fault("not tried: no login");
    try {
      // A listing without entries still passes, as 0 files.
      return Ok(RemoteFolder() + " lists " + std::to_string(control_->ListFolder().size()) +
                " files");
    } catch (const std::exception& e) {
      return Fault(RemoteFolder() + " cannot be listed: " + e.what());
    }
  }

  // The name shop1 gives /FX_shop1, the same folder that ConfigIni prints.
  std::string RemoteFolder() const { return "/FX_" + serverDbName_; }

  const std::string folder_;
  std::string serverDbName_;
  // Empty until FtpIni accepts the settings.
  std::optional<FtpSettings> ftp_;
  std::unique_ptr<FtpControl> control_;  // logged in
  bool allOk_ = true;
};

}  // namespace

int CheckSettings(const std::string& programFolder) {
  return SettingsCheck(programFolder).Run();
}

}  // namespace ferrix
