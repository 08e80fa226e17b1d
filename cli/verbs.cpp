#include "verbs.h"

namespace provendex::cli {

VerbMain FindVerb(std::string_view word) {
  if (word == "record") return RecordVerb;
  if (word == "check") return CheckVerb;
  if (word == "diff") return DiffVerb;
  return nullptr;
}

}  // namespace provendex::cli
