#include "db/jet_errors.h"

namespace ferrix::engine {
namespace {

const char* JetDescription(long code) {
  switch (code) {
    case kObjectNotSet:
      return "Object variable or With block variable not set";
    case kUpdateWithoutEdit:
      return "Update or CancelUpdate without AddNew or Edit.";
    case kNoCurrentRecord:
      return "No current record.";
    case kReadOnly:
      return "Cannot update. Database or object is read-only.";
    case kFieldNotUpdatable:
      return "Field cannot be updated.";
    case kRecordDeleted:
      return "Record is deleted.";
    case kItemNotFound:
      return "Item not found in this collection.";
    case kObjectInvalid:
      return "Object invalid or no longer set.";
    case kNotSupported:
      return "Operation is not supported for this type of object.";
    case kInvalidSql:
      return "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
             "'UPDATE'.";
    default:
      return "Application-defined or object-defined error";
  }
}

}  // namespace

void Raise(long code) {
  throw Error(code, JetDescription(code));
}

}  // namespace ferrix::engine
