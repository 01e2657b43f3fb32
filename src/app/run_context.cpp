/*
 * Builds the single shared RunContext on the first call to Ctx().
 */
#include "app/run_context.h"

namespace ferrix {

RunContext& Ctx() {
  static RunContext context;
  return context;
}

}  // namespace ferrix
