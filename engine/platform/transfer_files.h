#pragma once
// The temporary files of downloads and unpacks, and the clean-up of the ones an interrupted run left
// behind: a kill during a patch install leaves a partial download and a half-unpacked folder, which
// no later run would ever finish or remove.
#include <string>

namespace engine {

// The mkstemp pattern of a download's temporary file beside `target`: "<target>.partXXXXXX".
std::string partialFilePattern(const std::string& target);
// The mkdtemp pattern of an unpack's temporary folder beside `target`: "<parent>/.<name>.unpack-XXXXXX".
std::string unpackFolderPattern(const std::string& target);

// A temporary file of a transfer in flight: the clean-up leaves a claimed path alone.
void claimTransferFile(const std::string& path);
void releaseTransferFile(const std::string& path);

// Removes below `folder` every partial download and unpack folder that no transfer in flight has
// claimed, one log line each; gives how many went. Links are not followed.
int removeTransferLeftovers(const std::string& folder);

}  // namespace engine
