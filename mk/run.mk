# `make run`: the window on a running ECR Server, or on a simulated one.
.PHONY: run
run: build
	@scripts/run-readekl.sh $(BUILD)
