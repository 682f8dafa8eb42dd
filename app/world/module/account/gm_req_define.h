#pragma once
// The request-definition table of the account service.

// The code reported for a failed request wherever the service gave no error number of its own.
namespace REQ_ERROR_CODE {
inline constexpr int Err_Req_Error = -1;
}  // namespace REQ_ERROR_CODE
