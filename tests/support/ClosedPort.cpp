#include "ClosedPort.h"

#include "TestSockets.h"

ClosedPort::ClosedPort() : FSocket(TestSockets::BoundLoopback(FPort)) {}

ClosedPort::~ClosedPort() { SocketApi::Close(FSocket); }
