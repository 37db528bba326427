#pragma once
// The modem side of the connection factory: a connection over the modem at a position of
// the modem list, dialling the request's number or set to answer.

#include <memory>

namespace orvo {

class Connection;
struct LinkRequest;
struct TapiEnvironment;

// The modem list is read from the program's settings (group "Modems", else the port map).
std::unique_ptr<Connection> MakeModemConnection(const LinkRequest& request, int& result);
// The same over a given environment (demo mode, tests).
std::unique_ptr<Connection> MakeModemConnection(const LinkRequest& request, int& result,
                                                const TapiEnvironment& environment);

}  // namespace orvo
