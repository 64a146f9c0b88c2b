// The engine's error table: the numbers and texts of the errors that
// statements return (error_code / error_text) or raise (fatal_error).
//
// Codes 1 to 18 are also DOS error numbers; their texts double as the DOS
// error texts of a run-time error report.  Codes from 1000 up are internal
// errors and have no table text; they are named in a table of their own
// below.  Every raise_error() and set_error() names its code from here.
#pragma once

#include <string_view>

namespace zv {

// X(code, name, text): one row per table entry, in code order.
#define ZV_ERROR_TABLE(X)                                                   \
  X(0, kNoError, "")                                                        \
  X(1, kInvalidFunctionNumber, "INVALID FUNCTION NUMBER")                   \
  X(2, kFileNotFound, "FILE NOT FOUND")                                     \
  X(3, kPathNotFound, "PATH NOT FOUND")                                     \
  X(4, kTooManyOpenFiles, "TOO MANY OPEN FILES")                            \
  X(5, kAccessDenied, "ACCESS DENIED")                                      \
  X(6, kInvalidHandle, "INVALID HANDLE")                                    \
  X(7, kMemoryCorrupted, "MEMORY CORRUPTED")                                \
  X(8, kInsufficientMemory, "INSUFFICIENT MEMORY")                          \
  X(9, kInvalidMemoryBlockAddress, "INVALID MEMORY BLOCK ADDRESS")          \
  X(10, kInvalidEnvironment, "INVALID ENVIRONMENT")                         \
  X(11, kInvalidFormat, "INVALID FORMAT")                                   \
  X(12, kInvalidAccessCode, "INVALID ACCESS CODE")                          \
  X(13, kInvalidData, "INVALID DATA")                                       \
  X(14, kUnknownDosError, "UNKNOWN DOS ERROR")                              \
  X(15, kInvalidDrive, "INVALID DRIVE")                                     \
  X(16, kCantDeleteCurrentDirectory, "CAN'T DELETE CURRENT DIRECTORY")      \
  X(17, kNotSameDevice, "NOT SAME DEVICE")                                  \
  X(18, kNoMoreFiles, "NO MORE FILES")                                      \
  X(19, kModuleNotFound, "MODULE NOT FOUND")                                \
  X(20, kProcedureNotFound, "PROCEDURE OR FUNCTION NOT FOUND")              \
  X(21, kSubscriptOutOfRange, "SUBSCRIPT OUT OF RANGE")                     \
  X(22, kIncorrectParameterCount, "INCORRECT NUMBER OF PARAMETERS")         \
  X(23, kDefinedAsFunction, "DEFINED AS FUNCTION IN BINARY MODULE")         \
  X(24, kDefinedAsProcedure, "DEFINED AS PROCEDURE IN BINARY MODULE")       \
  X(25, kExternalParameterNotPassed, "EXTERNAL PARAMETER NOT PASSED")       \
  X(26, kFloatingPointException, "FLOATING POINT EXCEPTION ERROR")          \
  X(27, kDataFileMismatch, "DATA FILE DOES NOT MATCH PROGRAM")              \
  X(28, kUnused28, "")                                                      \
  X(29, kReturnLocationOverlaid, "RETURN LOCATION WOULD BE OVERLAID")       \
  X(30, kEntryNotFound, "ENTRY NOT FOUND")                                  \
  X(31, kEntryNotAvailable, "ENTRY NOT AVAILABLE")                          \
  X(32, kFileAlreadyLocked, "FILE IS ALREADY LOCKED")                       \
  X(33, kRecordNotAvailable, "RECORD NOT AVAILABLE")                        \
  X(34, kEndOfFile, "END OF FILE")                                          \
  X(35, kRecordNotFound, "RECORD NOT FOUND")                                \
  X(36, kInvalidDataFile, "INVALID DATA FILE")                              \
  X(37, kFileNotOpen, "FILE NOT OPEN")                                      \
  X(38, kInvalidKeyFile, "INVALID KEY FILE")                                \
  X(39, kTooManyKeys, "TOO MANY KEYS")                                      \
  X(40, kCreatesDuplicateKey, "CREATES DUPLICATE KEY")                      \
  X(41, kModuleNotCurrent, "MODULE NOT COMPILED WITH CURRENT GLOBAL DATA")  \
  X(42, kInvalidKeyDeclaration, "INVALID KEY DECLARATION")                  \
  X(43, kRecordAlreadyHeld, "RECORD IS ALREADY HELD")                       \
  X(44, kInvalidProgram, "INVALID TAMBRIX PROGRAM")                         \
  X(45, kInvalidFilename, "INVALID FILENAME")                               \
  X(46, kKeyFileMustBeRebuilt, "KEY FILE MUST BE REBUILT")                  \
  X(47, kInvalidRecordDeclaration, "INVALID RECORD DECLARATION")            \
  X(48, kSymFileNotFound, ".SYM FILE NOT FOUND")                            \
  X(49, kUnableToLogTransaction, "UNABLE TO LOG TRANSACTION")               \
  X(50, kMissingReturn, "MISSING RETURN")                                   \
  X(51, kFileAlreadyOpen, "FILE ALREADY OPEN")                              \
  X(52, kHasCompileErrors, " HAS COMPILE ERRORS")                           \
  X(53, kInvalidEngineFile, "INVALID TAMBRIX FILE")                         \
  X(54, kNoCreateAttribute, "NO CREATE ATTRIBUTE")                          \
  X(55, kFileMustBeShared, "FILE MUST BE SHARED")                           \
  X(56, kKeyAndFileMismatch, "KEY AND FILE MISMATCH")                       \
  X(57, kExternalParameterTypeMismatch, "EXTERNAL PARAMETER TYPE MISMATCH") \
  X(58, kNoOpenScreen, "NO OPEN SCREEN")                                    \
  X(59, kLogoutAlreadyActive, "LOGOUT ALREADY ACTIVE")                      \
  X(60, kInvalidMemoFile, "INVALID MEMO FILE")                              \
  X(61, kExternalParameterExpected, "EXTERNAL PARAMETER EXPECTED")          \
  X(62, kAskAcceptInIdle, "ASK/ACCEPT IN IDLE PROCEDURE")                   \
  X(63, kExclusiveAccessRequired, "EXCLUSIVE ACCESS REQUIRED")              \
  X(64, kSharingViolation, "SHARING VIOLATION")                             \
  X(65, kRollbackFailed, "UNABLE TO ROLL BACK TRANSACTION")

// The internal errors: faults of the program or the engine rather than of
// the user's data.  They have no table text (a run-time error report shows
// "** INTERNAL ERROR **").  X(code, name, what raises it); codes between
// these are not raised.
#define ZV_INTERNAL_ERROR_TABLE(X)                                                                 \
  X(1000, kInternalReadDenied, "an entry read whose code is not readable")                         \
  X(1001, kInternalWriteDenied, "an entry written whose code is not writable")                     \
  X(1002, kInternalLongStackEmpty, "a pop from the empty long stack")                              \
  X(1003, kInternalRealStackEmpty, "a pop from the empty real stack")                              \
  X(1004, kInternalStringStackEmpty, "a pop from the empty string stack")                          \
  X(1005, kInternalElementStackEmpty, "a pop from the empty element stack")                        \
  X(1006, kInternalContextStackEmpty, "a pop from the empty module-context or screen-layer stack") \
  X(1007, kInternalConditionStackEmpty, "a pop from the empty condition stack")                    \
  X(1011, kInternalInvalidOperand, "an operand that names no valid entry")                         \
  X(1012, kInternalNotAField, "a subscript applied to an entry that is not a field")               \
  X(1013, kInternalNotAFile, "OPEN of an operand that is not a file")                              \
  X(1014, kInternalCloseFailed, "a file that could not be closed")                                 \
  X(1018, kInternalKeyEntryLength, "a key file whose entry length does not fit its key")           \
  X(1023, kInternalRecordNotDeclared, "OPEN of a file without a record declaration")               \
  X(1024, kInternalOpenFailed, "a file opened on demand that could not be opened")

enum ErrorNumber : int {
  kOwnMessage = 999,  // a message made by the program itself
#define ZV_ERROR_ENUM(code, name, text) name = code,
  ZV_ERROR_TABLE(ZV_ERROR_ENUM)           // 0 to 65
  ZV_INTERNAL_ERROR_TABLE(ZV_ERROR_ENUM)  // 1000 up
#undef ZV_ERROR_ENUM
};

// Written by hand as the highest code plus one, 65 + 1 = 66, since code 0 takes the first place.
// Nothing in this header checks it against the rows, so a row added after 65 needs this number
// raised in the same change. The codes run without a gap: 28 has no message but keeps its row.
inline constexpr int kErrorTableSize = 66;  // codes 0 to 65

// The table text for codes 0 to 65; an empty view for any other code.
std::string_view error_table_text(int code);

}  // namespace zv
