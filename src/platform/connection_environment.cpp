/*
 * Changes the process's environment variables and notes what each one held before the change, so
 * that a later pass can put the old values back.
 */
#include "platform/connection_environment.h"

#include <QByteArray>
#include <QtGlobal>

namespace perchlight {

void ConnectionEnvironment::setUnlessGiven(const char* name, const char* value) {
    if (!qEnvironmentVariableIsEmpty(name)) return;
    Earlier earlier{name, std::nullopt};
    // Set but empty is kept apart from unset, so that restoring gives back an empty variable
    // instead of removing it.
    if (qEnvironmentVariableIsSet(name)) earlier.value = std::string();
    qputenv(name, value);
    changed_.push_back(std::move(earlier));
}

void ConnectionEnvironment::set(const char* name, const char* value) {
    Earlier earlier{name, std::nullopt};
    if (qEnvironmentVariableIsSet(name)) earlier.value = qgetenv(name).toStdString();
    qputenv(name, value);
    changed_.push_back(std::move(earlier));
}

void ConnectionEnvironment::restore() {
    // Newest first, so that a name changed twice ends at its first value.
    for (auto it = changed_.rbegin(); it != changed_.rend(); ++it) {
        const Earlier& earlier = *it;
        if (earlier.value) qputenv(earlier.name.c_str(), QByteArray::fromStdString(*earlier.value));
        else qunsetenv(earlier.name.c_str());
    }
    // Emptied so that a second call, such as the destructor's, finds nothing to undo.
    changed_.clear();
}

}  // namespace perchlight
