/*
 * Joins the arguments with single spaces and returns ferrix::Main's status.
 */
#include <string>

#include "app/startup.h"

int main(int argc, char** argv) {
  std::string argumentText;
  for (int i = 1; i < argc; ++i) argumentText += (i > 1 ? " " : "") + std::string(argv[i]);
  return ferrix::Main(argumentText);
}
