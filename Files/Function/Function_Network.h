#pragma once
// The network built-ins ("Networking.." group): sockets, servers, sends,
// resolve, destroy, time-outs and configuration, over Files/Networking.
// Registration empties the socket table.
void InitNetworkingFunctions();
