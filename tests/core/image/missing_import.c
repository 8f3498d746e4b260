/* A test application whose only call goes to a routine that the description
   maps to a library or routine that does not exist. */
void __attribute__((stdcall)) Missing(void);

void AppMain(void) { Missing(); }
