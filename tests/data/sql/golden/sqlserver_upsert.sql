if not exists (select 1 from [Orders] where [id]='1')
	insert into [Orders] ([id],[name],[amount],[created]) values (1,'O''Brien, Pat',1234.5,'20210315')
else
	update [Orders] set [id]=1,[name]='O''Brien, Pat',[amount]=1234.5,[created]='20210315' where [id]='1';
if not exists (select 1 from [Orders] where [id]='2')
	insert into [Orders] ([id],[name],[amount],[created]) values (2,'back\\slash ]] `q`',-7,'19991201')
else
	update [Orders] set [id]=2,[name]='back\\slash ]] `q`',[amount]=-7,[created]='19991201' where [id]='2';
if not exists (select 1 from [Orders] where [id]='3')
	insert into [Orders] ([id],[name],[amount],[created]) values (3,null,null,null)
else
	update [Orders] set [id]=3,[name]=null,[amount]=null,[created]=null where [id]='3';
