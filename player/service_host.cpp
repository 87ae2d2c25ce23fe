// Compiled into each program that links the player, with its own address.

#include "player/service_host.h"

namespace player {

char const k_service_host[] = RADIO_SERVICE_HOST;

}
