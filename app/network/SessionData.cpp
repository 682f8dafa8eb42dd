#include "app/network/SessionData.h"

SessionRecord SessionData;
