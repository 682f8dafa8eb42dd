#pragma once
// The client's own name, as shown in logs and window titles.
namespace client_info {
inline constexpr const char* kProductName = "Lumatide";
const char* productName();
}  // namespace client_info
