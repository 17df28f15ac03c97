// What a board's UART driver brings: the four operations that the console
// (console.cpp) builds its writes on. Each board folder implements them for
// its UART in one file.
#ifndef UART_H
#define UART_H

// Configures the UART for 115200 baud, 8 data bits, no parity, one stop bit,
// and enables its transmitter.
void uart_start();

// True when the UART can take the next byte.
bool uart_ready();

// Hands one byte to the UART; called only when uart_ready() is true.
void uart_send(unsigned char byte);

// Disables the transmitter for good: called when nothing takes the bytes.
void uart_stop();

#endif
