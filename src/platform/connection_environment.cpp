#include "platform/connection_environment.h"

#include <QByteArray>
#include <QtGlobal>

namespace perchlight {

void ConnectionEnvironment::setUnlessGiven(const char* name, const char* value) {
    if (!qEnvironmentVariableIsEmpty(name)) return;
    Earlier earlier{name, std::nullopt};
    if (qEnvironmentVariableIsSet(name)) earlier.value = std::string();
    qputenv(name, value);
    changed_.push_back(std::move(earlier));
}

void ConnectionEnvironment::restore() {
    for (const Earlier& earlier : changed_) {
        if (earlier.value)
            qputenv(earlier.name.c_str(), QByteArray::fromStdString(*earlier.value));
        else
            qunsetenv(earlier.name.c_str());
    }
    changed_.clear();
}

}  // namespace perchlight
