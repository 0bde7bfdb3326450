mkdir notify exec
