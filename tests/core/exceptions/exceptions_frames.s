# Compiled-code methods of the exception test application, written as the
# compiler lays them out: frame-pointer prologue, a call-site marker after
# every call, the epilogue C9 C3 2F and the method's unwind table after it.
# Frame: -4(%ebp) the exception slot, -8(%ebp) an object local, -12 to -20
# the caller's %ebx, %esi and %edi: a handler is entered with the registers
# of the raise, so the method restores them from its frame on the way out.

# A call site with nothing to release.
.macro SITE
	.byte 0xEB, 0x03, 0x90, 0xEB, 0x00
.endm
# A call site outside the method's protected code (opcode 7).
.macro SITE_OUTSIDE
	.byte 0xEB, 0x05, 0x90, 0xEB, 0x07, 0xEB, 0x00
.endm
# Releases the object argument at offset 0 and the string argument at offset 4.
.macro SITE_ARGS
	.byte 0xEB, 0x0B, 0x90, 0xEB, 0x02, 0xEB, 0x00, 0xEB, 0x01, 0xEB, 0x04, 0xEB, 0x00
.endm
.macro PROLOGUE
	push %ebp
	mov %esp, %ebp
	sub $20, %esp
	movl $0, -4(%ebp)
	movl $0, -8(%ebp)
	mov %ebx, -12(%ebp)
	mov %esi, -16(%ebp)
	mov %edi, -20(%ebp)
.endm
.macro EPILOGUE
	mov -12(%ebp), %ebx
	mov -16(%ebp), %esi
	mov -20(%ebp), %edi
	leave
	ret
	.byte 0x2F
.endm
# Table entries; operands big-endian.
.macro HANDLER cls, target
	.byte 4, ((\cls) >> 8) & 0xFF, (\cls) & 0xFF
9:	.byte ((\target - 9b) >> 24) & 0xFF, ((\target - 9b) >> 16) & 0xFF, ((\target - 9b) >> 8) & 0xFF, (\target - 9b) & 0xFF
.endm
.macro RELEASE_OBJECT offset
	.byte 6, ((\offset) >> 8) & 0xFF, (\offset) & 0xFF
.endm
.macro TABLE_END
	.byte 0
.endm
# Handler start: stack from the frame, the exception moved out of its slot into %eax.
.macro TAKE_EXCEPTION
	lea -20(%ebp), %esp
	mov -4(%ebp), %eax
	movl $0, -4(%ebp)
.endm

	.section .rdata
sCatchAny:	.asciz "catchany"
sCatchNil:	.asciz "catchnil"
sOutside:	.asciz "outside"
sQuit:		.asciz "quit"
sReadArray:	.asciz "readarray"

	.text

# int CatchAny(int scenario): RuntimeException handler around Inner(scenario);
# non-zero when some handler took an exception.
	.globl _CatchAny
_CatchAny:
	PROLOGUE
	pushl 8(%ebp)
	call _Inner
	SITE
	add $4, %esp
	jmp 1f
2:	TAKE_EXCEPTION
	push %eax
	push $sCatchAny
	call _Caught
	SITE_OUTSIDE
	add $8, %esp
	mov $1, %eax
1:	EPILOGUE
	HANDLER 0, 2b
	TABLE_END

# int CatchNil(int what): NilObjectException handler listed before the
# release of its Tracked(2) local.
	.globl _CatchNil
_CatchNil:
	PROLOGUE
	push $2
	call _NewTracked
	SITE
	add $4, %esp
	mov %eax, -8(%ebp)
	pushl 8(%ebp)
	call _Throw
	SITE
	add $4, %esp
	mov $0, %eax
	jmp 1f
2:	TAKE_EXCEPTION
	push %eax
	push $sCatchNil
	call _Caught
	SITE_OUTSIDE
	add $8, %esp
	pushl -8(%ebp)
	movl $0, -8(%ebp)
	call _RuntimeUnlockObject
	SITE_OUTSIDE
	add $4, %esp
	mov $1, %eax
1:	EPILOGUE
	HANDLER 1, 2b
	RELEASE_OBJECT -8
	TABLE_END

# int OutsideProtected(int what): a handler for everything, but the call
# that raises lies outside the protected code; Tracked(3) is still released.
	.globl _OutsideProtected
_OutsideProtected:
	PROLOGUE
	push $3
	call _NewTracked
	SITE
	add $4, %esp
	mov %eax, -8(%ebp)
	pushl 8(%ebp)
	call _Throw
	SITE_OUTSIDE
	add $4, %esp
	mov $0, %eax
	jmp 1f
2:	TAKE_EXCEPTION
	push %eax
	push $sOutside
	call _Caught
	SITE_OUTSIDE
	add $8, %esp
	mov $1, %eax
1:	EPILOGUE
	HANDLER 0, 2b
	RELEASE_OBJECT -8
	TABLE_END

# int PassArguments(int what): hands a Tracked(4) and a string to a call
# whose marker releases both when the call is abandoned.
	.globl _PassArguments
_PassArguments:
	PROLOGUE
	push $4
	call _NewTracked
	SITE
	add $4, %esp
	mov %eax, -8(%ebp)
	call _NewWatchedString
	SITE
	pushl 8(%ebp)
	push %eax
	pushl -8(%ebp)
	movl $0, -8(%ebp)
	call _ArgsThrow
	SITE_ARGS
	add $12, %esp
	mov $0, %eax
	EPILOGUE
	TABLE_END

# int RaiseInHandler(int what): catches, then raises an OutOfBoundsException
# from inside its handler; the first exception, kept in a local, is released.
	.globl _RaiseInHandler
_RaiseInHandler:
	PROLOGUE
	pushl 8(%ebp)
	call _Throw
	SITE
	add $4, %esp
	mov $0, %eax
	jmp 1f
2:	TAKE_EXCEPTION
	mov %eax, -8(%ebp)
	push $2
	call _RaiseNew
	SITE_OUTSIDE
	add $4, %esp
	mov $1, %eax
1:	EPILOGUE
	HANDLER 0, 2b
	RELEASE_OBJECT -8
	TABLE_END

# int Reraise(int what): catches a NilObjectException and passes it on.
	.globl _Reraise
_Reraise:
	PROLOGUE
	pushl 8(%ebp)
	call _Throw
	SITE
	add $4, %esp
	mov $0, %eax
	jmp 1f
2:	TAKE_EXCEPTION
	mov %eax, -8(%ebp)
	push %eax
	call _Remember
	SITE_OUTSIDE
	add $4, %esp
	pushl -8(%ebp)
	call _RuntimeReraiseException
	SITE_OUTSIDE
	add $4, %esp
	mov $1, %eax
1:	EPILOGUE
	HANDLER 1, 2b
	RELEASE_OBJECT -8
	TABLE_END

# int ReadArray(ArrayRecord* a, int index): the element, read straight from
# the runtime; an OutOfBoundsException handler answers -1 for a bad index.
	.globl _ReadArray
_ReadArray:
	PROLOGUE
	pushl 12(%ebp)
	pushl 8(%ebp)
	call _RuntimeDirectReadIntArray
	SITE
	add $8, %esp
	jmp 1f
2:	TAKE_EXCEPTION
	push %eax
	push $sReadArray
	call _Caught
	SITE_OUTSIDE
	add $8, %esp
	mov $-1, %eax
1:	EPILOGUE
	HANDLER 2, 2b
	TABLE_END

# void RaiseNew(int classIndex): raises a new instance held in a local.
	.globl _RaiseNew
_RaiseNew:
	PROLOGUE
	pushl 8(%ebp)
	call _RuntimeNewObject
	SITE
	add $4, %esp
	mov %eax, -8(%ebp)
	push %eax
	call _RuntimeRaiseException
	SITE
	add $4, %esp
	EPILOGUE
	RELEASE_OBJECT -8
	TABLE_END

# void QuitFromLoop(int catchEnd): ApplicationQuit, with the EndException
# handler in force only when catchEnd is non-zero.
	.globl _QuitFromLoop
_QuitFromLoop:
	PROLOGUE
	cmpl $0, 8(%ebp)
	jne 3f
	call _ApplicationQuit
	SITE_OUTSIDE
	jmp 1f
3:	call _ApplicationQuit
	SITE
	jmp 1f
2:	TAKE_EXCEPTION
	push %eax
	push $sQuit
	call _Caught
	SITE_OUTSIDE
	add $8, %esp
1:	EPILOGUE
	HANDLER 5, 2b
	TABLE_END
