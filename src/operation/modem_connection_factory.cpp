#include "operation/modem_connection_factory.h"

#include "link/port_map.h"
#include "link/tapi_connection.h"
#include "operation/link_controller.h"
#include "settings/modem_list_store.h"
#include "settings/settings_scope.h"

namespace orvo {

std::unique_ptr<Connection> MakeModemConnection(const LinkRequest& request, int& result,
                                                const TapiEnvironment& environment)
{
    auto connection = std::make_unique<TapiConnection>(static_cast<std::uint32_t>(request.modemIndex),
                                                       environment);
    if (request.answer) {
        // No number: the call is the console's.
        connection->SetAnswerMode(true);
        result = 0;
    } else {
        result = connection->SetPhoneNumber(request.telephone.c_str());
    }
    return connection;
}

std::unique_ptr<Connection> MakeModemConnection(const LinkRequest& request, int& result)
{
    TapiEnvironment environment;
    environment.loadModems = [](ModemList& list) {
        ModemListSettingsStore store(SettingsScope(), CurrentPortMapStore());
        return LoadModemList(store, list);
    };
    return MakeModemConnection(request, result, environment);
}

}  // namespace orvo
