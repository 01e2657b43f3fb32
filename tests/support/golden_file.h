// Whole upload scripts compared with their expected files in tests/data. With
// FERRIX_REWRITE_GOLDEN=1 in the environment the scripts are written over
// those files instead, so that a change meant to alter the script is
// reviewed with git diff.
#pragma once

#include <string>

namespace ferrix::test {

// golden: the expected file's path below tests/data ("export/changed_sale.sql");
// actual: the script's bytes (CP949). Compared line by line, readable in
// UTF-8, then byte for byte.
void ExpectGolden(const std::string& golden, const std::string& actual);

}  // namespace ferrix::test
