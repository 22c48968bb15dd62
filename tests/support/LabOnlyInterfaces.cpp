#include "LabOnlyInterfaces.h"

#include "discovery/NetworkInterfaces.h"

#include <QHostAddress>

namespace tarvek::testsupport {

void installLabOnlyInterfaces() {
    setInterfaceProvider([] {
        static const auto labRange = QHostAddress::parseSubnet(QStringLiteral("198.18.0.0/15"));
        QList<NetworkInterfaceInfo> kept;
        for (NetworkInterfaceInfo info : systemInterfaces()) {
            QList<QHostAddress> addresses;
            for (const QHostAddress& a : info.addresses)
                if (a.isInSubnet(labRange))
                    addresses.append(a);
            if (addresses.isEmpty())
                continue;
            info.addresses = addresses;
            kept.append(info);
        }
        return kept;
    });
}

} // namespace tarvek::testsupport
