#pragma once
// Reliable datagrams: numbered, checksummed packets sent again every 3 seconds
// until acknowledged; duplicates and damaged packets are dropped. Packet:
// u32 CRC-32 (reflected, 0xEDB88320, initial 0xFFFFFFFF, no final inversion)
// of the bytes from offset 4; u8 type (0 unsequenced, 1 data, 2 acknowledgement),
// 3 zero bytes; u32 sequence; payload (data, or the acknowledged sequence
// numbers). One sequence counter for the engine, from 1.
// Main thread only: sends in the built-in, receives in the poll, timers in Rely_Tick.
#include <cstddef>
#include <cstdint>

// Sends size bytes of the buffer as a data packet from the socket; size when
// all went, the send's negative code, or -4 for a short send.
int64_t Rely_Send(int32_t socket, const char* host, int port, const uint8_t* data, size_t size);
// Checks an incoming datagram: where its payload to deliver starts (and its
// size in *payloadSize), or null when nothing is delivered.
const uint8_t* Rely_Receive(int32_t socket, const uint8_t* packet, size_t size, const char* host, int port,
                            size_t* payloadSize);
// Acknowledgements due (every second) and resends due (every 3 seconds).
void Rely_Tick();
// Forgets every peer and pending packet and starts the sequence at 1 again.
void Rely_Reset();
// For tests: the packets waiting for acknowledgement; whether one of the sequence waits.
size_t Rely_PendingCount();
bool Rely_IsPending(uint32_t sequence);
