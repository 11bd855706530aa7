#include "SocketEnd.h"

namespace {

// A child of the socket, destroyed with it.
class TSocketEnd : public QObject
{
public:
    TSocketEnd(QObject* socket, std::function<void()> ended)
        : QObject(socket), Ended(std::move(ended))
    {
    }
    ~TSocketEnd() override { Ended(); }

private:
    std::function<void()> Ended;
};

} // namespace

void OnSocketEnd(QObject* socket, std::function<void()> ended)
{
    new TSocketEnd(socket, std::move(ended));
}
