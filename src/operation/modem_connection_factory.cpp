/*
 * Turns a LinkRequest into a connection object that is configured but not yet opened. Modem
 * settings are read anew for each request, so a change counts from the next connect.
 */
#include "operation/modem_connection_factory.h"

#include "link/port_map.h"
#include "link/tapi_connection.h"
#include "operation/link_controller.h"
#include "settings/modem_list_store.h"
#include "settings/program_settings.h"

namespace orvo {

TapiEnvironment SettingsModemEnvironment(SettingsScope scope)
{
    TapiEnvironment environment;
    // The modem list is read when this function is called, the dialling settings below at once.
    // The scope is captured by value because the function outlives this call.
    environment.loadModems = [scope](ModemList& list) {
        ModemListSettingsStore store(scope, CurrentPortMapStore());
        return LoadModemList(store, list);
    };
    environment.dialling = LoadProgramSettings(*scope.Open()).dialling;
    return environment;
}

std::unique_ptr<Connection> MakeModemConnection(const LinkRequest& request, ConnectionError& result,
                                                const TapiEnvironment& environment)
{
    auto connection = std::make_unique<TapiConnection>(static_cast<std::uint32_t>(request.modemIndex),
                                                       environment);
    if (request.answer) {
        // No number: the call is the console's.
        connection->SetAnswerMode(true);
        result = ConnectionError::kNoError;
    } else {
        result = connection->SetPhoneNumber(request.telephone.c_str());
    }
    return connection;
}

ConnectionFactory MakeConnectionFactory(SettingsScope scope)
{
    return [scope](const LinkRequest& request, ConnectionError& result) -> std::unique_ptr<Connection> {
        if (!request.direct) return MakeModemConnection(request, result, SettingsModemEnvironment(scope));
        auto connection = std::make_unique<DirectConnection>(request.serialPort.c_str());
        // An error code does not hold back the object, so the caller has to check both.
        result = connection->SetBaudRate(9600);
        return connection;
    };
}

}  // namespace orvo
