// The bag commands of provendex-cli: check of a folder that holds bagit.txt
// (or of that file), and the verb bag that makes one.
#pragma once

#include <string>
#include <vector>

namespace provendex::cli {

// Whether the operand of check names a bag: a folder holding bagit.txt, or
// a bagit.txt itself.
bool NamesBag(const std::string& operand);

// Checks the bag and prints its findings as check prints a list's (with
// `all`, the files unchanged as OK lines too); returns the exit status: 0
// valid, 1 not valid or not complete, 2 not a bag or not readable.
int CheckBagOperand(const std::string& operand, bool json, bool all);

int BagVerb(const std::vector<std::string>& arguments);

}  // namespace provendex::cli
