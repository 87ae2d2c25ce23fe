#pragma once

// Where the radio service is: its host name and port, "host[:port]" without
// scheme. Fixed when a program is built (the CMake cache variable
// RADIO_SERVICE_HOST for the player; tests build their own programs against
// the stand-in service on ports of their own).

namespace player {

extern char const k_service_host[];

}
