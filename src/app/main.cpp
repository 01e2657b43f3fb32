#include <string>

#include "app/startup.h"
#include "sysutil/console.h"

int main(int argc, char** argv) {
  ferrix::UseParentConsole();
  std::string argumentText;
  for (int i = 1; i < argc; ++i) argumentText += (i > 1 ? " " : "") + std::string(argv[i]);
  return ferrix::Main(argumentText);
}
