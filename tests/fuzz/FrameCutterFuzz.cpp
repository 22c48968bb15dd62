// The Modbus TCP frame cutter: response bytes from the coupler, delivered in chunks of any size.
// Byte 0 chooses the chunk size; every cut frame must account for exactly its bytes.

#include "FuzzSupport.h"

#include "link/TcpConnector.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvek::fuzz::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvek;
    if (size < 1)
        return 0;
    const int chunk = 1 + data[0] % 64;
    const QByteArray stream = fuzz::bytesOf(data + 1, size - 1);

    TcpConnector connector(QStringLiteral("127.0.0.1"), 502);
    qsizetype consumed = 0;
    bool failed = false;
    connector.onResponse = [&](int functionCode, const QByteArray& payload) {
        if (functionCode < 0 || functionCode > 0xFF)
            fuzz::fail("function code outside one byte");
        consumed += TcpConnector::headerLength + payload.size();
    };
    connector.onError = [&](const QString&, const QString&) { failed = true; };

    for (qsizetype off = 0; off < stream.size() && !failed; off += chunk)
        connector._onData(stream.mid(off, chunk));

    if (!failed && consumed + connector.receiveBuffer.size() != stream.size())
        fuzz::fail("cut frames and the rest of the buffer do not add up to the stream");
    if (failed && !connector.receiveBuffer.isEmpty())
        fuzz::fail("a malformed stream left bytes in the buffer");
    return 0;
}
