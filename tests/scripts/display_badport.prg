// args: --com1 /nonexistent/ttyS9
? "never run"
