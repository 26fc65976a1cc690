# Sockets and servers with the connect handshake and framed messages, the
# socket table with the per-step poll and the networking events, reliable
# datagrams, and the network built-ins.
vl_add_subsystem(networking
  Files/Networking/Network.cpp
  Files/Networking/Network_Rely.cpp
  Files/Networking/obServer.cpp
  Files/Networking/obSocket.cpp
  Files/Function/Function_Network.cpp
)
