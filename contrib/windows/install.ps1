# Installs Ferrix from the folder this script lies in: gives ftp.ini to the
# account that runs Ferrix alone, and registers the task that starts
# ferrix.exe every 5 minutes. Run it as administrator, from the unpacked
# folder, after ftp.ini holds the head office's account:
#
#   powershell -NoProfile -ExecutionPolicy Bypass -File install.ps1 [-Account SHOP-PC\ferrix]
#
# Without -Account the task runs as the user who runs this script. Written for
# the PowerShell 2 of Windows 7 as well: schtasks, not the ScheduledTasks module.
param([string]$Account = "$env:USERDOMAIN\$env:USERNAME")

$ErrorActionPreference = "Stop"
$folder = Split-Path -Parent $MyInvocation.MyCommand.Path

function Fail([string]$text) {
  Write-Host "install.ps1: $text" -ForegroundColor Red
  exit 1
}

$principal = New-Object Security.Principal.WindowsPrincipal([Security.Principal.WindowsIdentity]::GetCurrent())
if (-not $principal.IsInRole([Security.Principal.WindowsBuiltInRole]::Administrator)) {
  Fail "run it as administrator: a task that runs while nobody is logged on needs it"
}
foreach ($file in "ferrix.exe", "gzip.exe", "ftp.ini", "config.ini") {
  if (-not (Test-Path -LiteralPath (Join-Path $folder $file))) {
    Fail "$file is missing in $folder (config.ini is the point-of-sale program's)"
  }
}

# Ferrix refuses an ftp.ini that Everyone, Users or Authenticated Users may
# read: the account that runs it gets the file alone.
& icacls.exe (Join-Path $folder "ftp.ini") /inheritance:r /grant:r "${Account}:F" | Out-Null
if ($LASTEXITCODE -ne 0) { Fail "icacls could not restrict ftp.ini to $Account" }

# The task's definition names the account and the folder; schtasks takes the
# XML in UTF-16.
$xml = [IO.File]::ReadAllText((Join-Path $folder "ferrix-task.xml"))
$xml = $xml.Replace('encoding="UTF-8"', 'encoding="UTF-16"')
$xml = $xml.Replace('SHOP-PC\ferrix', [Security.SecurityElement]::Escape($Account))
$xml = $xml.Replace('C:\Ferrix', [Security.SecurityElement]::Escape($folder))
$definition = Join-Path $env:TEMP "ferrix-task.xml"
[IO.File]::WriteAllText($definition, $xml, [Text.Encoding]::Unicode)
& schtasks.exe /Create /TN Ferrix /XML $definition /F
$status = $LASTEXITCODE
Remove-Item -LiteralPath $definition
if ($status -ne 0) { Fail "schtasks could not register the task" }

Write-Host "Ferrix runs every 5 minutes as $Account from $folder."
if ($Account -ne "$env:USERDOMAIN\$env:USERNAME") {
  Write-Host "Log on as $Account and check the settings: ferrix.exe --check | more"
  exit 0
}
# A windowed program: the pipe makes PowerShell wait for it and show its lines.
& (Join-Path $folder "ferrix.exe") --check | Out-Host
exit $LASTEXITCODE
