# The one compiled-code method of the memory block test application, laid
# out as the compiler does (see tests/core/exceptions/exceptions_frames.s):
# frame-pointer prologue, a call-site marker after every call, the epilogue
# C9 C3 2F and the method's unwind table after it.

.macro SITE
	.byte 0xEB, 0x03, 0x90, 0xEB, 0x00
.endm
.macro SITE_OUTSIDE
	.byte 0xEB, 0x05, 0x90, 0xEB, 0x07, 0xEB, 0x00
.endm

	.text

# int Guarded(void (*thunk)(void*), void* argument): calls thunk(argument);
# answers 0, or 1 when an OutOfBoundsException (class index 0) was raised,
# which the handler releases.
	.globl _Guarded
_Guarded:
	push %ebp
	mov %esp, %ebp
	sub $20, %esp
	movl $0, -4(%ebp)
	movl $0, -8(%ebp)
	mov %ebx, -12(%ebp)
	mov %esi, -16(%ebp)
	mov %edi, -20(%ebp)
	pushl 12(%ebp)
	call *8(%ebp)
	SITE
	add $4, %esp
	mov $0, %eax
	jmp 1f
2:	lea -20(%ebp), %esp
	mov -4(%ebp), %eax
	movl $0, -4(%ebp)
	push %eax
	call _RuntimeUnlockObject
	SITE_OUTSIDE
	add $4, %esp
	mov $1, %eax
1:	mov -12(%ebp), %ebx
	mov -16(%ebp), %esi
	mov -20(%ebp), %edi
	leave
	ret
	.byte 0x2F
	# HANDLER class 0 -> 2b, then the end of the table; operands big-endian.
	.byte 4, 0, 0
9:	.byte ((2b - 9b) >> 24) & 0xFF, ((2b - 9b) >> 16) & 0xFF, ((2b - 9b) >> 8) & 0xFF, (2b - 9b) & 0xFF
	.byte 0
