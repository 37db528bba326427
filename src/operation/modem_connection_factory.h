#pragma once
// The connection factory of the program: a DirectConnection at 9600 baud for a direct system,
// or a connection over the modem at a position of the modem list, dialling the request's
// number or set to answer. The modem list comes from the settings of the given scope.

#include "link/connection.h"
#include "settings/settings_scope.h"

#include <functional>
#include <memory>

namespace orvo {

struct LinkRequest;
struct TapiEnvironment;

using ConnectionFactory = std::function<std::unique_ptr<Connection>(const LinkRequest&, ConnectionError& result)>;

ConnectionFactory MakeConnectionFactory(SettingsScope scope = SettingsScope());
// The modem list of the scope's group "Modems", else one modem per port of the port map.
TapiEnvironment SettingsModemEnvironment(SettingsScope scope);
std::unique_ptr<Connection> MakeModemConnection(const LinkRequest& request, ConnectionError& result,
                                                const TapiEnvironment& environment);

}  // namespace orvo
