-- The chat's send limits: seconds a speaker waits on average between lines.
Frequency = {5}
