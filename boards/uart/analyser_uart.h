// What a UART driver brings: the four operations that the console
// (boards/common/console.cpp) builds its writes on. Each driver in
// boards/uart/ implements them for one kind of UART, from the address, clock
// and pin settings in the board's analyser_board.h.
#ifndef ANALYSER_UART_H
#define ANALYSER_UART_H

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
